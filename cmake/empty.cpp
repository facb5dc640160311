// Keeps a logic library buildable while its folder is still empty.
