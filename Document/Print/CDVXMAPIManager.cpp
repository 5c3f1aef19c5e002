/*
 * Holds the out-of-line destructor; the other members are defined inline.
 */
#include "Document/Print/CDVXMAPIManager.h"

CDVXMAPIManager::~CDVXMAPIManager() = default;
