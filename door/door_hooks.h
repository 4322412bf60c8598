// The fixed points where a door's optional kit modules take part: each is
// defined by its module alone, so a door that never uses the module links
// none of it, and the kit calls it only where it is there.
#pragma once

// At every look of a key wait (who is in the door: the door's own entry
// kept fresh, messages from other nodes shown).
[[gnu::weak]] void WhoAtKeyWait();
// On every way out of a running door, after its end procedure.
[[gnu::weak]] void WhoAtEnd();
