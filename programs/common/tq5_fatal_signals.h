// The signals whose default action ends the program, holding them back, and
// what their handler removes before it lets one end the program: files that
// must not outlive a run (a named temporary file). The handler's table here
// is the one state the output code keeps for the whole process; it holds
// its entries by value, so that nothing it points to can move or vanish.
#ifndef TQ5_FATAL_SIGNALS_H
#define TQ5_FATAL_SIGNALS_H

#include <signal.h>

// Whether the default action of the signal `number` ends the program and a
// handler can take it: SIGKILL and SIGSTOP cannot be handled, and the
// signals whose default is to stop, continue or do nothing end nothing.
bool ends_program(int number);

// Holds back every signal that can be blocked, and returns the mask that
// release_signals restores; holdings nest.
sigset_t hold_signals(void);

// Gives back the mask that hold_signals returned: the signals that came
// meanwhile act now.
void release_signals(const sigset_t *saved);

// The most files the handler removes, entries in its table at once.
const int kRemovedAtOnce = 4;

// Puts the file `name` (at most NAME_MAX bytes, copied into the table) in
// the directory `directory` (a descriptor that must stay open until the
// entry is forgotten) into the table of what the handler removes. Called
// with the signals held, between making the file and releasing them, so
// that no signal finds it made and not yet entered. The first entry makes
// the handler take every signal that ends the program and is left at its
// default action (a signal the program handles or ignores stays its own).
// Returns the entry, or -1 with errno EMFILE when the table is full or
// ENAMETOOLONG for a longer name; nothing is changed then.
int remove_at_fatal_signal(int directory, const char *name);

// Takes the `entry` that remove_at_fatal_signal returned (-1: none, which
// does nothing) out of the table, with the signals held, once its file is
// removed or has taken its place. When it was the last, the signals the
// handler took have their default action again.
void forget_at_fatal_signal(int entry);

#endif
