// An action that carries a Tag: one handler often serves two actions and tells them apart by it.
#pragma once

#include <QAction>

class TTagAction : public QAction {
    Q_OBJECT
public:
    explicit TTagAction(const QString& Caption, QObject* Parent = nullptr, int Tag = 0)
        : QAction(Caption, Parent), tag_(Tag) {}

    int Tag() const { return tag_; }
    void SetTag(int Value) { tag_ = Value; }

private:
    int tag_;
};

// The Tag of a sender: a TTagAction's, or a menu action's "Tag" property; -1 for anything else.
int TagOf(const QObject* Sender);
