; DOOR.CTL of the number-guessing game (every key as in the kit's own DOOR.CTL).
SysopFirst Orlo
SysopLast Sysop
BBSName Orlos BBS!
; The door's log: a line for every visit, with date, time and node.
LogFile GUESS.LOG
