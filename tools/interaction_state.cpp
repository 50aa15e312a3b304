/*
 * Defines the gesture state the tools share, initially with no gesture.
 */
#include "tools/interaction_state.h"

InteractionState Interaction;
