/*
 * Thin wrappers over dlopen and dlsym; a null library handle makes every symbol lookup null.
 */
#include "photo/shared_library.h"

#include <dlfcn.h>

namespace photo {

void* openSharedLibrary(const char* soname)
{
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void* sharedSymbol(void* library, const char* name)
{
    return library ? ::dlsym(library, name) : nullptr;
}

} // namespace photo
