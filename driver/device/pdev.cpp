// Validation of the device instance record that every hook receives.
#include "device/pdev.h"

BOOL ValidatePdev(const PDEV* pdev) {
    return pdev != nullptr && pdev->HeadTag == PDEV_TAG && pdev->RecordSize == sizeof(PDEV) &&
           pdev->TailTag == PDEV_TAG;
}
