#pragma once

namespace photo {

// A codec library opened the first time a photo needs it, not when brunsk starts: HEIF and
// AVIF bring some thirty libraries with them (every AV1 and HEVC codec), whose loading
// would cost every JPEG job more than its resize. Null when the library is missing.
void* openSharedLibrary(const char* soname);
void* sharedSymbol(void* library, const char* name);

} // namespace photo

// Declares a member function pointer per name, typed after the library's own header, and
// resolves them all; `complete` tells whether every one was found.
#define PHOTO_DECLARE_FUNCTION(name) decltype(&::name) name = nullptr;
#define PHOTO_RESOLVE_FUNCTION(name)                                                                                   \
    api.name = reinterpret_cast<decltype(api.name)>(::photo::sharedSymbol(library, #name));                            \
    api.complete = api.complete && api.name != nullptr;
