/* What the modules export: their C interface alone. Everything else in a
 * shared library is hidden. */
#ifndef TQ5_EXPORT_H
#define TQ5_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define TQ5_API __attribute__((visibility("default")))
#else
#define TQ5_API
#endif

#endif
