// The product's fixed texts as the tests expect to see them, written out
// once. They are literal on purpose, not read from the build's Product.h: a
// changed text must fail a test.
#pragma once

#include <string>
#include <string_view>

namespace expected {

inline constexpr char Title[] = "Quorvant v1.0";
inline constexpr char Credit[] = "Copyright (c) Brimlow. All rights reserved.";
inline constexpr char WebHost[] = "www.brimlow.example";
inline constexpr char WebAddress[] = "http://www.brimlow.example";
inline constexpr char SupportAddress[] = "support@brimlow.example";

static_assert(std::string_view(WebAddress).substr(0, 7) == "http://" &&
              std::string_view(WebAddress).substr(7) == WebHost);

// The comment of every rebuilt archive: seven lines joined by line feeds.
inline const std::string ArchiveComment =
    std::string("This zip file was recovered using Quorvant version 1.0\n") +
    Credit + "\n" +
    "\n" +
    "Please visit our web site at " + WebAddress + "\n" +
    "for more great file recovery tools !!\n" +
    "\n" +
    "Need help?  Contact us at " + SupportAddress;

} // namespace expected
