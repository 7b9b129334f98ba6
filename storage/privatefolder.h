#pragma once

#include <QString>

// Folders that hold the user's rides and athletes: whatever this program
// creates on the way is readable by its owner only.
class PrivateFolder
{
public:
    // Creates the folder and any missing parent, each with owner-only
    // permissions; folders that already exist keep theirs. True when the
    // folder exists afterwards.
    static bool ensure(const QString &path);
};
