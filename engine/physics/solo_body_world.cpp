// The substep follows Bullet's btDiscreteDynamicsWorld::internalSingleStepSimulation,
// btCompoundCollisionAlgorithm::processCollision and btSimulationIslandManager (Bullet 3.24,
// Copyright (c) 2003-2009 Erwin Coumans, zlib licence) for bodies that are each alone on the
// ground: what those do for them is done here in the same order, what they do for nothing
// is left out.
#include "engine/physics/solo_body_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <typeinfo>

namespace kerb {

namespace {

// What the compound algorithm keeps to itself: its child algorithms are only valid while the
// shape's revision is the one they were made for.
struct CompoundPeek : btCompoundCollisionAlgorithm {
    static int Revision(const btCompoundCollisionAlgorithm& a) {
        return a.*(&CompoundPeek::m_compoundShapeRevision);
    }
    static int Children(const btCompoundCollisionAlgorithm& a) {
        return (a.*(&CompoundPeek::m_childCollisionAlgorithms)).size();
    }
    static bool Swapped(const btCompoundCollisionAlgorithm& a) {
        return a.*(&CompoundPeek::m_isSwapped);
    }
};

// The island manager's key: the island of the manifold's first body, or of its second when
// the first is static.
int IslandOf(const btPersistentManifold* m) {
    int tag = m->getBody0()->getIslandTag();
    return tag >= 0 ? tag : m->getBody1()->getIslandTag();
}
struct ByIsland {
    bool operator()(const btPersistentManifold* a, const btPersistentManifold* b) const {
        return IslandOf(a) < IslandOf(b);
    }
};

// The pair's compound body and its algorithm when the pair is that body on a static plane and
// every part of it already has its own algorithm; null otherwise.
btCompoundCollisionAlgorithm* BodyOnPlane(const btBroadphasePair& pair, btCollisionObject*& body) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto plane = [](const btCollisionObject* o) {
        return o->isStaticObject() &&
               o->getCollisionShape()->getShapeType() == STATIC_PLANE_PROXYTYPE;
    };
    body = plane(o0) ? o1 : plane(o1) ? o0 : nullptr;
    if (!body || body->isStaticOrKinematicObject() || !body->getCollisionShape()->isCompound())
        return nullptr;
    // The exact class, not a dynamic_cast (a hot search of the class tree each substep): a
    // class made from it is left to the dispatcher, which is only slower.
    if (!pair.m_algorithm || typeid(*pair.m_algorithm) != typeid(btCompoundCollisionAlgorithm))
        return nullptr;
    auto* compound = static_cast<btCompoundCollisionAlgorithm*>(pair.m_algorithm);
    const auto& shape = *static_cast<const btCompoundShape*>(body->getCollisionShape());
    if (CompoundPeek::Revision(*compound) != shape.getUpdateRevision() ||
        CompoundPeek::Children(*compound) != shape.getNumChildShapes() ||
        CompoundPeek::Swapped(*compound) != (body == o1))
        return nullptr;
    for (int i = 0; i < shape.getNumChildShapes(); ++i)
        if (!compound->getChildAlgorithm(i)) return nullptr;
    return compound;
}

}  // namespace

// Dynamic bodies that never sleep (so that no island wakes or sleeps), static objects beside
// them, nothing else.
bool SoloBodyWorld::Lean() const {
    if (m_internalPreTickCallback || m_internalTickCallback) return false;
    if (m_constraints.size() || m_predictiveManifolds.size() ||
        m_applySpeculativeContactRestitution)
        return false;
    const btDispatcherInfo& info = getDispatchInfo();
    if (info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE ||
        info.m_deterministicOverlappingPairs || !m_islandManager->getSplitIslands() ||
        getSolverInfo().m_minimumSolverBatchSize <= 1)
        return false;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        const btCollisionObject* o = m_collisionObjects[i];
        if (o->isKinematicObject() || !btRigidBody::upcast(o)) return false;
        if (!o->isStaticObject() && o->getActivationState() != DISABLE_DEACTIVATION) return false;
    }
    return true;
}

// Whether Bullet would sweep the body's motion to `predicted` (for predictive contacts and
// for clamping its motion).
bool SoloBodyWorld::Sweeps(const btRigidBody& body, const btTransform& predicted) const {
    btScalar squareMotion =
        (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2();
    return getDispatchInfo().m_useContinuous && body.getCcdSquareMotionThreshold() &&
           body.getCcdSquareMotionThreshold() < squareMotion;
}

// Bullet predicts the motion again before its predictive contacts; nothing changed since the
// prediction in the interpolation transform, so that one tells whether it sweeps.
bool SoloBodyWorld::AnySweeps() const {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        const btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (Sweeps(body, body.getInterpolationWorldTransform())) return true;
    }
    return false;
}

void SoloBodyWorld::internalSingleStepSimulation(btScalar timeStep) {
    if (!Lean()) {
        ++bullet_;
        btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
        return;
    }
    ++solo_;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
    btDispatcherInfo& info = getDispatchInfo();
    info.m_timeStep = timeStep;
    info.m_stepCount = 0;
    info.m_debugDraw = getDebugDrawer();
    if (AnySweeps()) {
        createPredictiveContacts(timeStep);
    } else {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }

    updateAabbs();
    computeOverlappingPairs();
    if (!CollideOnPlanes())
        getDispatcher()->dispatchAllCollisionPairs(getPairCache(), info, getDispatcher());

    getSolverInfo().m_timeStep = timeStep;
    if (IslandsApart()) {
        SolveApart();
    } else {
        calculateSimulationIslands();
        solveConstraints(getSolverInfo());
    }
    Integrate(timeStep);
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions[i]->updateAction(this, timeStep);
    // Bullet's activation update leaves bodies that never sleep as they are.
}

// Every pair a body on a static plane, as the dispatcher and the compound algorithm treat it
// once every part has its own algorithm: the parts' manifolds are refreshed, then each part
// meets the plane (a plane's box holds every part's box, so no part is culled or dropped, and
// each part only touches its own manifold, so their order does not matter). False, with
// nothing done, when any pair is another.
bool SoloBodyWorld::CollideOnPlanes() {
    if (gCompoundChildShapePairCallback) return false;
    btOverlappingPairCache* pairs = getPairCache();
    const btBroadphasePair* pair = pairs->getOverlappingPairArrayPtr();
    const int count = pairs->getNumOverlappingPairs();
    onPlanes_.resize(count);
    for (int p = 0; p < count; ++p) {
        auto* o0 = static_cast<btCollisionObject*>(pair[p].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(pair[p].m_pProxy1->m_clientObject);
        btCollisionObject* body = nullptr;
        btCompoundCollisionAlgorithm* compound = BodyOnPlane(pair[p], body);
        if (!compound || !getDispatcher()->needsCollision(o0, o1)) return false;
        onPlanes_[p] = {compound, body, o0, o1};
    }

    for (int p = 0; p < count; ++p) {
        auto [compound, body, o0, o1] = onPlanes_[p];
        btCollisionObjectWrapper wrap0(nullptr, o0->getCollisionShape(), o0,
                                       o0->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wrap1(nullptr, o1->getCollisionShape(), o1,
                                       o1->getWorldTransform(), -1, -1);
        btManifoldResult result(&wrap0, &wrap1);
        const bool bodyFirst = body == o0;
        const btCollisionObjectWrapper* bodyWrap = bodyFirst ? &wrap0 : &wrap1;
        const btCollisionObjectWrapper* planeWrap = bodyFirst ? &wrap1 : &wrap0;
        const auto& shape = *static_cast<const btCompoundShape*>(body->getCollisionShape());
        const int parts = shape.getNumChildShapes();

        for (int i = 0; i < parts; ++i) {
            childManifolds_.resize(0);
            compound->getChildAlgorithm(i)->getAllContactManifolds(childManifolds_);
            for (int m = 0; m < childManifolds_.size(); ++m) {
                if (!childManifolds_[m]->getNumContacts()) continue;
                result.setPersistentManifold(childManifolds_[m]);
                result.refreshContactPoints();
                result.setPersistentManifold(nullptr);
            }
        }
        for (int i = 0; i < parts; ++i) {
            const btTransform& childTrans = shape.getChildTransform(i);
            btTransform childWorld = bodyWrap->getWorldTransform() * childTrans;
            btCollisionObjectWrapper partWrap(bodyWrap, shape.getChildShape(i), body, childWorld,
                                              childTrans, -1, i);
            // The part stands for the body in what the result reports.
            if (bodyFirst) {
                result.setBody0Wrap(&partWrap);
                result.setShapeIdentifiersA(-1, i);
            } else {
                result.setBody1Wrap(&partWrap);
                result.setShapeIdentifiersB(-1, i);
            }
            compound->getChildAlgorithm(i)->processCollision(&partWrap, planeWrap,
                                                             getDispatchInfo(), &result);
        }
    }
    return true;
}

// No two bodies near each other (so each is an island of its own), and few enough manifolds
// that Bullet's island callback solves them all in one group.
bool SoloBodyWorld::IslandsApart() {
    if (m_predictiveManifolds.size()) return false;  // a sweep may have met another body
    btOverlappingPairCache* pairs = getPairCache();
    const btBroadphasePair* pair = pairs->getOverlappingPairArrayPtr();
    for (int p = 0; p < pairs->getNumOverlappingPairs(); ++p) {
        auto* o0 = static_cast<const btCollisionObject*>(pair[p].m_pProxy0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(pair[p].m_pProxy1->m_clientObject);
        if (o0->mergesSimulationIslands() && o1->mergesSimulationIslands()) return false;
    }
    return getDispatcher()->getNumManifolds() <= getSolverInfo().m_minimumSolverBatchSize;
}

// The island manager with every body an island of its own: the bodies are numbered in the
// world's order, the manifolds that need a response sorted by island as Bullet sorts them,
// and all solved in one group as its island callback solves them.
void SoloBodyWorld::SolveApart() {
    int island = 0;
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        o->setHitFraction(1.f);
        if (o->isStaticOrKinematicObject()) {
            o->setIslandTag(-1);
            o->setCompanionId(-2);
        } else {
            o->setIslandTag(island++);
            o->setCompanionId(-1);
        }
    }
    btDispatcher* dispatcher = getDispatcher();
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), dispatcher->getNumManifolds());
    manifolds_.resize(0);
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* c0 = m->getBody0();
        const btCollisionObject* c1 = m->getBody1();
        bool awake = (c0 && c0->getActivationState() != ISLAND_SLEEPING) ||
                     (c1 && c1->getActivationState() != ISLAND_SLEEPING);
        if (awake && dispatcher->needsResponse(c0, c1)) manifolds_.push_back(m);
    }
    bodies_.resize(0);
    for (int i = 0; i < m_collisionObjects.size(); ++i)
        if (!m_collisionObjects[i]->isStaticOrKinematicObject())
            bodies_.push_back(m_collisionObjects[i]);
    if (!SolveWithoutContacts()) {
        manifolds_.quickSort(ByIsland());
        m_constraintSolver->solveGroup(bodies_.size() ? &bodies_[0] : nullptr, bodies_.size(),
                                       manifolds_.size() ? &manifolds_[0] : nullptr,
                                       manifolds_.size(), nullptr, 0, getSolverInfo(),
                                       getDebugDrawer(), dispatcher);
    }
    m_constraintSolver->allSolved(getSolverInfo(), getDebugDrawer());
}

// Without a contact point Bullet's solver (btSequentialImpulseConstraintSolver's
// initSolverBody, convertBodies and writeBackBodies) only adds the step's impulses from
// force, torque and the gyroscopic term to each body's velocities; it is done here, in its
// order, for the solver and the gyroscopic term that this world's bodies use.
bool SoloBodyWorld::SolveWithoutContacts() {
    for (int i = 0; i < manifolds_.size(); ++i)
        if (manifolds_[i]->getNumContacts()) return false;
    if (typeid(*m_constraintSolver) != typeid(btSequentialImpulseConstraintSolver)) return false;
    const int otherGyroscopic =
        BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD;
    for (int i = 0; i < bodies_.size(); ++i) {
        const btRigidBody* body = btRigidBody::upcast(bodies_[i]);
        if (!body || !body->getInvMass() || (body->getFlags() & otherGyroscopic)) return false;
    }
    const btContactSolverInfo& info = getSolverInfo();
    const btVector3 none(0.f, 0.f, 0.f);  // what the solver's rows would have added
    for (int i = 0; i < bodies_.size(); ++i) {
        btRigidBody& body = *btRigidBody::upcast(bodies_[i]);
        btVector3 forceImpulse = body.getTotalForce() * body.getInvMass() * info.m_timeStep;
        btVector3 torqueImpulse =
            body.getTotalTorque() * body.getInvInertiaTensorWorld() * info.m_timeStep;
        if (body.getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)
            torqueImpulse += body.computeGyroscopicImpulseImplicit_Body(info.m_timeStep);
        btVector3 linear = body.getLinearVelocity(), angular = body.getAngularVelocity();
        const btTransform at = body.getWorldTransform();
        linear += none;  // -0 becomes +0 there too
        angular += none;
        body.setLinearVelocity(linear + forceImpulse);
        body.setAngularVelocity(angular + torqueImpulse);
        if (info.m_splitImpulse) body.setWorldTransform(at);
        body.setCompanionId(-1);
    }
    return true;
}

// Bullet's integration; when any body's motion is swept, Bullet's own, which clamps it to
// what it hits.
void SoloBodyWorld::Integrate(btScalar timeStep) {
    // Filled with something: a bare btTransform is left unset, and each is written below.
    predicted_.resize(m_nonStaticRigidBodies.size(), btTransform::getIdentity());
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        body.setHitFraction(1.f);
        body.predictIntegratedTransform(timeStep, predicted_[i]);
        if (Sweeps(body, predicted_[i])) {
            integrateTransforms(timeStep);
            return;
        }
    }
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        m_nonStaticRigidBodies[i]->proceedToTransform(predicted_[i]);
}

}  // namespace kerb
