#include "allocator.h"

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
#endif
}
