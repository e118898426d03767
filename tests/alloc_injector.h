// Allocation fault injection for the tests. The test binary is linked with
// --wrap for malloc, calloc, realloc and free, so every allocation made by
// the modules (and by the tests) passes through here and can be made to fail.
#ifndef TQ5_TESTS_ALLOC_INJECTOR_H
#define TQ5_TESTS_ALLOC_INJECTOR_H

namespace injector {

enum class Mode { once, from_then_on };

// Makes the nth allocation from now (1-based) fail, and with from_then_on
// every allocation after it too. Failing calls set errno to ENOMEM.
void fail_nth(long n, Mode mode);

// Lets every allocation succeed again; the attempts go on being counted.
void disarm();

// Allocations attempted since the last fail_nth.
long attempts();

// Blocks allocated through the wrappers and not yet freed; compare the value
// before and after a piece of work to find what it leaked.
long live_blocks();

// Sizes of the allocations attempted since the last fail_nth, up to the
// first hundred thousand.
const long *attempt_sizes();

// Arms a failure for the life of the object.
class Armed {
 public:
  Armed(long n, Mode mode) { fail_nth(n, mode); }
  ~Armed() { disarm(); }
  Armed(const Armed &) = delete;
  Armed &operator=(const Armed &) = delete;
};

}  // namespace injector

#endif
