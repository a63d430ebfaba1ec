// Where the program finds its own pictures and icons in its Qt resources
// (target vellico_resources), and the files it keeps in its program folder.
#pragma once

namespace vellico::resources {

// Pictures of the main and about windows, shown at their natural size.
inline constexpr char kTitlePicture[] = ":/TITLE.BMP";
inline constexpr char kTrianglePicture[] = ":/TRIANGLE.BMP";
inline constexpr char kMakerLogo[] = ":/LOGO.BMP";
inline constexpr char kProductTitle[] = ":/VELLIC.BMP";
inline constexpr char kVersionPicture[] = ":/VERSION.BMP";

// The program's icon for its windows; the tray loads the same icon as the
// resource "vellic_ico" (":/icons/vellic_ico.ico").
inline constexpr char kProgramIcon[] = ":/VELLIC.ICO";
inline constexpr char kTrayIconResource[] = "vellic_ico";

// Files of the program folder, read from the current directory.
inline constexpr char kHelpFile[] = "help.txt";
inline constexpr char kClosedFolderIcon[] = "closed.ico";
inline constexpr char kOpenedFolderIcon[] = "opened.ico";
inline constexpr char kDropSound[] = "drop.wav";

// Copies of those four files in the resources, under this folder
// (":/program-folder/help.txt"), from which a new program folder is filled;
// the program itself reads only the files in its folder.
inline constexpr char kProgramFolderSeed[] = ":/program-folder/";
inline constexpr const char* kProgramFolderFiles[] = {kHelpFile, kClosedFolderIcon,
                                                      kOpenedFolderIcon, kDropSound};

}  // namespace vellico::resources
