// Which of our own memory blocks holds an address, and how large it is. Our blocks are
// the only memory a picture can live in, so this stands in for asking the system.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RegionKind { Global, Virtual };

// The system page size, asked once; 4096 when the system reports nothing.
uint32_t PageSize();

void RegisterRegion(const void* start, uint64_t bytes, RegionKind kind);
void UnregisterRegion(const void* start);

// For an address inside a global block: that block's size. For an address inside a
// virtual or mapped range: the page-rounded bytes from the page holding the address to
// the end of the range. 0 for no address or one that is in none of our blocks.
uint64_t RegionSize(const void* address);
