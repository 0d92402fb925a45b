// Counts a program's heap allocations over a stretch of its run. A program that links
// allocation_counter.cpp has its global operator new and delete replaced (every form, all
// through malloc and free), so it must not be linked into a program that replaces them itself.
#pragma once

void startCountingAllocations();
long stopCountingAllocations(); // allocations made since the start, 0 or more
long long countedBytes();       // bytes those allocations asked for, together
