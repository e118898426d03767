// The plural ending of a counted English word: "1 word", "2 words".
#ifndef TQ5_PLURAL_H
#define TQ5_PLURAL_H

inline const char *plural(long count) { return count == 1 ? "" : "s"; }

#endif
