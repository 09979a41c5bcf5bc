// SPDX-License-Identifier: GPL-3.0-or-later
// Every format the program knows, NESten's first, in the order the user sees them
// listed: the Load dialog, --help, the desktop's file types and the README all
// come from here. A new format is its file under formats/ and one line here, the
// function that file defines. Read through QUILLBORNE_FORMAT, which SaveFormats.h
// and SaveFormats.cpp define.
QUILLBORNE_FORMAT(NestenStates)
QUILLBORNE_FORMAT(FceuxStates)
QUILLBORNE_FORMAT(MednafenStates)
QUILLBORNE_FORMAT(RetroArchStates)
QUILLBORNE_FORMAT(NestopiaStates)
QUILLBORNE_FORMAT(MesenStates)
QUILLBORNE_FORMAT(Mesen2States)
