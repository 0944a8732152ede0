#pragma once

#include "test_backoffice.h"

#include <QString>

// The fake server's state as one JSON file, so that the local run survives a restart of the
// back-office: accounts, tokens, devices, registers, shifts, pushed work, coupons and the pull.
// Scripted answers of tests are not part of it.
namespace BackofficeStateFile {

// "state.json" inside the folder.
QString pathIn(const QString& folder);
BackofficeJson toJson(const TestBackofficeState& state);
// Reads what toJson wrote; a key that is missing keeps the value the state already has.
void fromJson(const BackofficeJson& saved, TestBackofficeState& state);
// Writes beside the file and renames it over, so a crash leaves the old or the new state whole.
bool save(const QString& path, const BackofficeJson& saved, QString* error = nullptr);
// The saved state, or null when there is no file; a file that is not a JSON object is an error.
BackofficeJson load(const QString& path, QString* error = nullptr);

} // namespace BackofficeStateFile
