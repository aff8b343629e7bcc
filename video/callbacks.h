// The host's callbacks as the video component sees them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zentro::video {

using LogCallback = std::function<void(std::u16string_view)>;
// Given a whole string, which callers may lend on without a copy.
using ImageCallback = std::function<void(const std::u16string&)>;

// One picture's Base64 text; null when the conversion failed and the text is absent.
using PictureText = std::shared_ptr<const std::u16string>;
using FrameCallback = std::function<void(PictureText)>;

}  // namespace zentro::video
