/* The driver's own memcmp. The compiler calls memcmp for the core's and the image
 * container's comparisons; imported, it would come from ntoskrnl.exe, whose export
 * of it is not certain on every supported kernel, so the image carries its own. */
#include <stddef.h>

int memcmp(const void* a, const void* b, size_t bytes)
{
    const unsigned char* left = (const unsigned char*)a;
    const unsigned char* right = (const unsigned char*)b;
    for (size_t i = 0; i < bytes; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}
