#pragma once

// The maker's contact details, shown by the Help menu and the password prompt.
namespace MakerContact {
inline constexpr const char* Company = "Halvern CO.";
inline constexpr const char* Telephone = "Tel: +84 28 0000 0000";
inline constexpr const char* Web = "www.halvern.example";
} // namespace MakerContact
