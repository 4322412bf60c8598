; DOOR.CTL of the one-liner wall (every key as in the kit's own DOOR.CTL).
SysopFirst Orlo
SysopLast Sysop
BBSName Orlos BBS!
; The door's log: a line for every visit, with date, time and node.
LogFile ONELINER.LOG
