/* The disassembler: assembly text for the TQ5's arithmetic (opcode 1) and
 * logic (opcode 5) instruction words. */
#ifndef TQ5_DISASSEMBLER_H
#define TQ5_DISASSEMBLER_H

#include "tq5_hash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Walks the rows bucket by bucket, in list order, giving each row without
 * assembly text the text of its word, until the first row whose word is of
 * another opcode: the walk ends there. Rows that already have text are
 * passed over whatever their word. The texts are malloc'd and owned by the
 * rows. Returns 0, or 1 when `memory` is null or a block cannot be allocated;
 * texts handed out before stay with their rows. Never calls the hash
 * function. */
int reverse_assemble(tq5_memory_segmented *memory);

#ifdef __cplusplus
}
#endif

#endif
