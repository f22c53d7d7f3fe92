#include "UserFolders.h"

juce::File getUserProfileFolder()
{
    // HOME, else the password database; an empty File when neither answers.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
