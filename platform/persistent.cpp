/*
 * Assignment by double dispatch: Assign defers to Source.AssignTo, whose default raises
 * EConvertError naming both classes.
 */
#include "platform/persistent.h"

#include "platform/exceptions.h"

void TPersistent::Assign(const TPersistent& Source) {
    Source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& Dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + Dest.ClassName());
}
