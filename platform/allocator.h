// The process's memory allocator settings, made once by each program's main.
#pragma once

// Freed memory up to 64 MiB stays with the process instead of going back to the system at once.
void KeepFreedMemory();
