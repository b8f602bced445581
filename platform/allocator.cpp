#include "allocator.h"

// Any C library header tells which library this is; without one, __GLIBC__ is not yet defined and
// the settings below would silently be left out.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void KeepFreedMemory() {
#ifdef __GLIBC__
  // The query's read-ahead worker allocates its results on its thread and they are freed on the
  // reading one, block after block. glibc would give the freed memory back to the system after
  // every block and take it again for the next one; with two threads each give-back interrupts the
  // other thread's CPU to flush its address translations, which took a third of an export's time.
  // Freed memory up to this much stays with the process instead.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Setting the trim threshold also stops glibc from raising its mmap threshold as large blocks are
  // freed, which it would otherwise do during the first blocks of an export. Made at start-up, the
  // threshold would stay at its 128 KiB default and every larger block (libpq's buffers, long values)
  // would be mapped and unmapped again, with the same interruptions. Fixed at the largest value the
  // sliding threshold reaches on its own (32 MiB on 64-bit systems), larger blocks are still mapped.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(4 * 1024 * 1024 * sizeof(long)));
#endif
}
