#pragma once

class Entity;

// Joins and leaves the application's "execute" channel at priority 0; nothing without an
// application (entities driven directly).
void joinExecute(Entity& entity);
void leaveExecute(Entity& entity);
