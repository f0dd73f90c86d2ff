// One call that makes every class of the skinned toolkit known to form files by class name: the
// stock controls, the skinned forms and frames, buttons, check boxes, radio buttons, skin buttons,
// panels, group boxes, labels, images, progress bars, the memo and the skin image list.
#pragma once

// Registers them all (once; later calls do nothing).
void RegisterControlClasses();
