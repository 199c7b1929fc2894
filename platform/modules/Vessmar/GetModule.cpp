// The entry that the module-object layer calls after loading Vessmar.mo.
#include "CVessmarModule.h"

#ifdef _WIN32
// Exported by name through Vessmar.def.
#define VESSMAR_EXPORT
#else
#define VESSMAR_EXPORT __attribute__((visibility("default")))
#endif

extern "C" VESSMAR_EXPORT IModule* GetModule(void*)
{
    static CVessmarModule root;
    return &root;
}
