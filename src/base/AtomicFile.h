#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// Gives path its new content in one step: the data goes to a fresh file in the
// same folder, created with the given mode whatever the umask (so it is never
// readable more widely, not even for a moment) and synced to disk, which is
// then renamed over path. Readers see the old file or the new one, never a
// part of either, and a crash leaves the old file whole. With keepOwner, the
// owner and group of the file being replaced go over to the new one where
// this process may give files away (root); elsewhere the new file is ours.
// Fails with what went wrong, naming path; the fresh file is then removed again.
Result<> atomicReplace(const QString& path, const QByteArray& content, mode_t mode, bool keepOwner);
