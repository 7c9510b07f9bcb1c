/*
 * Lets other dropbox sources read metadata from already parsed JSON.
 */
#pragma once
#include <nlohmann/json.hpp>

#include "platform/dropbox/FileMetadata.h"

namespace platform {

std::optional<FileMetadata> fileMetadataFrom(const nlohmann::json& object);

}  // namespace platform
