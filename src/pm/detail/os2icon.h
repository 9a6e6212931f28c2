#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace pm::detail {

bool LooksLikeOs2Icon(const QByteArray& data);
// Every picture of an OS/2 icon file, transparent where the icon lets the screen through;
// none when the data is not such a file or is damaged.
std::vector<QImage> ReadOs2Icon(const QByteArray& data);

} // namespace pm::detail
