/*
 * Opens libheif at run time and hands out a table of its functions, either filled completely or
 * not at all. A caller tests the one pointer from Libheif and can then use the entries without
 * further checks.
 */
#include "heif_library.h"

#include <dlfcn.h>

namespace {
template <class Fn>
bool Bind(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
}
}  // namespace

const HeifLibrary* Libheif() {
    // The initialiser of a local static runs once even when several threads call, so a failed load
    // is remembered as null and not tried again.
    static const HeifLibrary* const library = []() -> const HeifLibrary* {
        void* handle = dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static HeifLibrary h;
        const bool all = Bind(handle, "heif_context_alloc", h.ContextAlloc) &&
                         Bind(handle, "heif_context_free", h.ContextFree) &&
                         Bind(handle, "heif_context_read_from_file", h.ContextReadFromFile) &&
                         Bind(handle, "heif_context_get_primary_image_handle", h.ContextGetPrimaryImageHandle) &&
                         Bind(handle, "heif_image_handle_get_number_of_metadata_blocks", h.HandleGetNumberOfMetadataBlocks) &&
                         Bind(handle, "heif_image_handle_get_list_of_metadata_block_IDs", h.HandleGetListOfMetadataBlockIds) &&
                         Bind(handle, "heif_image_handle_get_metadata_size", h.HandleGetMetadataSize) &&
                         Bind(handle, "heif_image_handle_get_metadata", h.HandleGetMetadata) &&
                         Bind(handle, "heif_image_handle_get_metadata_type", h.HandleGetMetadataType) &&
                         Bind(handle, "heif_image_handle_get_metadata_content_type", h.HandleGetMetadataContentType) &&
                         Bind(handle, "heif_image_handle_release", h.HandleRelease);
        // One missing name gives up the whole table. On success the handle stays open, because the
        // pointers lead into the loaded library.
        if (!all) {
            dlclose(handle);
            return nullptr;
        }
        return &h;
    }();
    return library;
}
