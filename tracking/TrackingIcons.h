#pragma once
// The pictures of the list's icon columns, drawn by the program (no image files): a green tick,
// a blue cross in a circle, a green disc with a white tick or plus, an orange ring and a blue
// no-entry sign. The same name always gives the same QIcon (tests compare cache keys).

#include <QIcon>
#include <QString>

namespace TrackingIcons {
// "tick", "cross", "done", "in_hand", "forwarded", "no_entry"; a null icon for other names.
QIcon icon(const QString &name);
} // namespace TrackingIcons
