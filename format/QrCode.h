// QR-code pictures for formats: the external program QRCodeGenerator draws
// the code as a JPEG file, which comes back Base64-encoded.
#pragma once

#include <string>
#include <string_view>

// The program's file name. It is looked for in the formatter's start folder,
// then beside the workstation's own binary.
inline constexpr const char *kQrCodeProgram = "QRCodeGenerator";

// "size,level,text" (UTF-8) to the Base64 text of the JPEG picture. The size
// is 4 when not a number, the level Q unless it is L, M, Q or H; the text goes
// to the program in code page 1251 terms as one argument. Empty when the
// argument lacks its two commas, the text is empty, the program is missing
// (after its message) or wrote no file.
std::string MakeQrCodePicture(std::string_view argument);
