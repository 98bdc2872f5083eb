// libheif for the metadata of HEIF photos, loaded the first time one is read: the program
// does not load libheif and the codecs it brings (some 8 ms at every start) for albums with
// no HEIF photo. The decoder plug-in that shows HEIF photos links libheif as usual.
#pragma once

#include <libheif/heif.h>

struct HeifLibrary {
    decltype(&heif_context_alloc) ContextAlloc;
    decltype(&heif_context_free) ContextFree;
    decltype(&heif_context_read_from_file) ContextReadFromFile;
    decltype(&heif_context_get_primary_image_handle) ContextGetPrimaryImageHandle;
    decltype(&heif_image_handle_get_number_of_metadata_blocks) HandleGetNumberOfMetadataBlocks;
    decltype(&heif_image_handle_get_list_of_metadata_block_IDs) HandleGetListOfMetadataBlockIds;
    decltype(&heif_image_handle_get_metadata_size) HandleGetMetadataSize;
    decltype(&heif_image_handle_get_metadata) HandleGetMetadata;
    decltype(&heif_image_handle_get_metadata_type) HandleGetMetadataType;
    decltype(&heif_image_handle_get_metadata_content_type) HandleGetMetadataContentType;
    decltype(&heif_image_handle_release) HandleRelease;
};

// libheif's functions, loaded once and kept; none when libheif cannot be loaded. Thread-safe.
const HeifLibrary* Libheif();
