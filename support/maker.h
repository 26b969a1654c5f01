// Who makes Pelo: the texts the about box, the credit line and new language files show.
#pragma once

inline constexpr char MakerName[] = "Varnholt";
inline constexpr char MakerCompanyName[] = "Varnholt";
inline constexpr char MakerWebAddress[] = "https://www.varnholt.example/pelo";
inline constexpr char MakerEMail[] = "pelo@varnholt.example";

// The about box's contact group. The maker has no postal address, telephone or fax to publish,
// so those lines point at the web address and the mail link instead.
inline constexpr char MakerAddress[] = "Varnholt\nPelo picture viewer\nFree software";
inline constexpr char MakerTelephone[] = "";
inline constexpr char MakerFax[] = "";
