/*
 * A null sender also gives -1; a "Tag" property that cannot convert gives 0.
 */
#include "widgets/tag_action.h"

#include <QVariant>

int TagOf(const QObject* Sender) {
    if (const auto* action = qobject_cast<const TTagAction*>(Sender))
        return action->Tag();
    if (Sender != nullptr) {
        const QVariant tag = Sender->property("Tag");
        if (tag.isValid())
            return tag.toInt();
    }
    return -1;
}
