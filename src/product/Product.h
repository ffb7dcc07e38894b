// Fixed texts of the build that name the product and its maker.
#pragma once

#include <string_view>

namespace product {

inline constexpr char ProductTitle[] = "Quorvant v1.0";
inline constexpr char MakerName[] = "Brimlow";
inline constexpr char MakerCredit[] = "Copyright (c) Brimlow. All rights reserved.";
inline constexpr char MakerWebHost[] = "www.brimlow.example";
inline constexpr char MakerWebAddress[] = "http://www.brimlow.example";
inline constexpr char SupportAddress[] = "support@brimlow.example";

static_assert(std::string_view(MakerWebAddress).substr(0, 7) == "http://" &&
                  std::string_view(MakerWebAddress).substr(7) == MakerWebHost,
              "the web address is the web host behind http://");

} // namespace product
