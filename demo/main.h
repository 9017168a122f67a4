// The demo's main function: builds all content, then runs the frame loop until an exception
// (a quit request or a failure) leaves it.
#pragma once

void demoMain();
