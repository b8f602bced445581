#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "allocator.h"

#ifdef __GLIBC__
#include <malloc.h>

// The read-ahead worker's results, a few hundred KiB to some MiB each, must come from the heap and
// stay there when freed: mapped and unmapped block after block, or given back after each one, they
// cost the export a third of its time in page faults and address-translation flushes.
TEST(AllocatorTest, KeepFreedMemoryKeepsBlocksOfSomeMegabytesInTheHeap) {
  KeepFreedMemory();
  std::thread worker([] {
    const std::size_t mappedBefore = mallinfo2().hblks;
    void* block = std::malloc(4u << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore) << "a 4 MiB block was mapped on its own";
    std::free(block);
  });
  worker.join();
}
#endif
