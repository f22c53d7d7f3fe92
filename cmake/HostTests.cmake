# Host-level tests load the built bundle; they come later in this file.
