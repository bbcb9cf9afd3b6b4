/*
 * Holds the virtual destructor through which any implementation can be deleted by base pointer.
 */
#include "platform/AppServices.h"

AppServices::~AppServices() = default;
