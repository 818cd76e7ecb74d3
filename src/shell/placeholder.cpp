// The game window and its handlers live in this folder.
