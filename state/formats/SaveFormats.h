// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SaveFormat.h"

#include <vector>

// Every format the program knows, each made in a file of its own.
const SaveFormat &NestenStates();
const SaveFormat &FceuxStates();
const SaveFormat &MednafenStates();
const SaveFormat &RetroArchStates();
const SaveFormat &NestopiaStates();
const SaveFormat &MesenStates();
const SaveFormat &Mesen2States();
const std::vector<const SaveFormat *> &ForeignStates();

// The format of a file that starts with head. A file no other format claims is a
// NESten state: NESten's header is its own business.
const SaveFormat &FormatOf(const QByteArray &head);
