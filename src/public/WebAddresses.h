#pragma once

namespace lk {

// The maker's web pages the console points to, kept in one place.
namespace WebAddresses {
inline constexpr const char* kMakerHome = "https://www.example.com/";
inline constexpr const char* kProductHome = "https://www.example.com/larkspur/";
inline constexpr const char* kProductUpdate = "https://update.example.com/larkspur/";
} // namespace WebAddresses

} // namespace lk
