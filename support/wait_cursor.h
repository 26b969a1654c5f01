// The hourglass over the program's windows while an object of this class lives. Before any
// window is on screen there is nothing to show it on, and loading it from the cursor theme would
// only delay the first picture: then it is left out.
#pragma once

class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool shown_;
};
