/*
 * Global memory handles: the one form in which a whole block of memory changes hands
 * between the program and its decoder plug-ins, and between two pictures.
 *
 * A handle points at a small record whose first field is the block's address, so C code
 * in a plug-in can reach the memory without calling back into the program:
 *
 *     uint8_t* bits = (uint8_t*)handle->Address;
 *
 * Only the program allocates, locks and frees handles; a plug-in reads Address and Size.
 */
#ifndef BRISU_GLOBAL_MEM_H
#define BRISU_GLOBAL_MEM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Allocation flags, with the values the picture code has always used. */
#define ZGMEM_FIXED 0x0000
#define ZGMEM_MOVEABLE 0x0002 /* the block is reached through its handle */
#define ZGMEM_ZEROINIT 0x0040 /* the block reads as zero bytes */

typedef struct ZGlobalBlock {
    void* Address;  /* first byte of the block; never moves while the block lives */
    uint32_t Size;  /* bytes in the block, never 0 */
    uint32_t Flags; /* the flags it was allocated with */
    int32_t Locks;  /* how many locks are held */
    uint32_t Magic; /* identifies a live record */
    uint64_t MappedBytes; /* the program's own bookkeeping */
} ZGlobalBlock;

typedef ZGlobalBlock* ZHGLOBAL;

#ifdef __cplusplus
}
#endif

#endif
