/* The disassembler: assembly text for the TQ5's arithmetic (opcode 1) and
 * logic (opcode 5) instruction words. */
#ifndef TQ5_DISASSEMBLER_H
#define TQ5_DISASSEMBLER_H

#include <stdint.h>

#include "tq5_export.h"
#include "tq5_hash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The bytes of a buffer that always holds a text of disassemble_word: the
 * longest, "ADD R7 R7 #-16", is 14 characters. */
#define TQ5_ASSEMBLY_SIZE 17

/* Walks the rows bucket by bucket, in list order, giving each row without
 * assembly text the text of its word, until the first row whose word is of
 * another opcode: the walk ends there. Rows that already have text are
 * passed over whatever their word. The texts are malloc'd and owned by the
 * rows. Returns 0, or 1 when `memory` is null or a block cannot be allocated;
 * texts handed out before stay with their rows. Never calls the hash
 * function. */
TQ5_API int reverse_assemble(tq5_memory_segmented *memory);

/* Gives every row without assembly text whose word belongs to the
 * arithmetic or logic group the text that reverse_assemble would give it,
 * wherever the row stands: a word of another group ends nothing here. Rows
 * that already have text keep it. Returns 0, or 1 when `memory` is null or a
 * text cannot be allocated; texts handed out before stay with their rows.
 * Never calls the hash function. */
TQ5_API int disassemble_every_word(tq5_memory_segmented *memory);

/* The text that reverse_assemble gives `word`, as "ADD R1 R2 R3" or
 * "AND R7 R7 #-1": when the word belongs to the arithmetic (opcode 1) or
 * logic (opcode 5) group, writes the text with its terminator to
 * `for_assembly`, which holds at least TQ5_ASSEMBLY_SIZE bytes (those after
 * the terminator may change too), and returns its length (11 to 14).
 * Returns 0 and writes nothing for a word of any other group. Allocates
 * nothing. */
TQ5_API int disassemble_word(uint16_t word, char *for_assembly);

#ifdef __cplusplus
}
#endif

#endif
